#pragma once
// The track's trigger objects, built in code (or from the object template of the same name when the
// data ships one): checkpoint arch, gem, finish line. Positions are world positions.
#include <string>

#include <glm/vec3.hpp>

namespace eng {
class Object;
class Transform;
}

eng::Object* SpawnCheckpoint(eng::Transform* parent, glm::vec3 position, const std::string& templateName = "Checkpoint");
eng::Object* SpawnDiamond(eng::Transform* parent, glm::vec3 position, const std::string& templateName = "Diamond");
// The finish: a tall trigger the width of the road, with its banner. `depth` is the road's extra
// depth (IO mode) so the banner spans every lane.
eng::Object* SpawnFinish(eng::Transform* parent, glm::vec3 position, float depth = 0.f);
