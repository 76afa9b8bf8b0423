#pragma once

class Controller;

// The list overlay of playing or drumming melodies. Until it is supported it draws nothing.
class TabMenu {
public:
    void draw(int /*width*/, int /*height*/) {}

    Controller* controller = nullptr;
};
