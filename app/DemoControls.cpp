#include "app/DemoControls.h"

void processCommandKeys() {}

void driveBall(float) {}

float limitSpeedToFloor(float speed, float) { return speed; }
