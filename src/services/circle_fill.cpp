#include "services/circle_fill.h"

namespace keytoy {

// STUB: replaced by the circle and fill work.
void drawCircle(int16_t, int16_t, float, int) {}
void drawCircle(int16_t, int16_t, float, int, Arc) {}
void drawCircle(int16_t, int16_t, float, int, Arc, float) {}
void paintArea(int16_t, int16_t, int, int) {}

}  // namespace keytoy
