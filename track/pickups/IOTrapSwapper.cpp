/*
 * Applies the mode from the track configuration to both object lists, giving them opposite active
 * states and skipping references that are empty.
 */
#include "track/pickups/IOTrapSwapper.h"

#include "track/terrain/TrackLevel.h"

void IOTrapSwapper::Awake() { Apply(IsIOMode(TrackConfig())); }

void IOTrapSwapper::Start() { Apply(IsIOMode(TrackConfig())); }

void IOTrapSwapper::Apply(bool io) {
    for (auto& o : m_singleModeObjects)
        if (auto* p = o.get()) p->SetActive(!io);
    for (auto& o : m_iOModeObjects)
        if (auto* p = o.get()) p->SetActive(io);
}
