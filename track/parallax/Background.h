#pragma once
// Builds an environment's background under a camera: the sky gradient (as the camera's clear), the
// sun disc and the ridge layers (farthest first), each layer a ParallaxElement at the layer's speed.
// The disc and the layers are solid background surfaces, drawn after the scene where it left gaps.
#include "core/catalog/Enviro.h"

namespace eng {
class Object;
class Camera;
}

struct BackgroundFrame {
    float trackLength = 500.f;  // how far the camera travels along x: layers are made wide enough
    float groundY = 0.f;        // world height the layers stand on
    float cameraDistance = 30.f;  // the camera's distance in front of the track (z = 0)
};

// The background object (with its ParallaxManager), a child of the camera's object.
eng::Object* BuildBackground(const BackgroundDatas& datas, eng::Camera& camera, const BackgroundFrame& frame);
