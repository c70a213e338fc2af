#pragma once
// Physics and statistics of one car.
#include <vector>

// The car at one upgrade level.
struct CarStats {
    float wheelSpeed = 100.f;    // wheel torque while driving
    float acceleration = 250.f;  // forward push on the body while a wheel touches
    float friction = 10.f;       // tire friction
    std::vector<float> listStats;  // the garage's stat gauges, 0..1 each
};

struct CarDatas {
    std::vector<CarStats> listCarStats;  // [0] at level 0, [1] at the top level
    float bounciness = 0.85f;
    float wheelFrontMass = 15.f;
    float wheelBackMass = 15.f;
    float carMass = 35.f;
    float carTorque = -100.f;  // air-control torque; negative tips the car backwards
    float maxSpeed = 4500.f;   // cap of the wheels' angular speed, degrees per second

    // Entries 0 and 1 of listCarStats; a record without stats answers the defaults, one with a
    // single entry uses it for both (the loader refuses such shipped cars).
    const CarStats& minCarStats() const;
    const CarStats& maxCarStats() const;

    // Stats at `level` of `carUpgradeCount`: the minimum at 0, the maximum at the top, linear in
    // between; gauges by position, as many as the minimum has. A level outside 0..count (an old
    // save, a changed count) is held at the nearest end.
    CarStats GetCarStat(int level, int carUpgradeCount) const;
};
