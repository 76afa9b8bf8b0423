#pragma once

#include "engine/Controller.h"

// The list overlay of playing or drumming melodies. Until it is supported it draws nothing
// and hands every key on to the collection.
class TabMenu {
public:
    void draw(int /*width*/, int /*height*/) {}
    void control(int key) {
        if (controller)
            controller->control(key);
    }

    Controller* controller = nullptr;
};
