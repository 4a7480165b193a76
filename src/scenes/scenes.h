// The nine scenes. Each starts from any screen state, draws and sounds through the
// services, paces itself, and returns.
#pragma once

namespace keytoy {

void BoxesScene();         // 1
void GrowingDiscsScene();  // 2
void ZigzagScene();        // 3
void TriangleScene();      // 4
void RedFaceScene();       // 5
void BlinkingFaceScene();  // 6
void SlidingBoxScene();    // 7
void FourBallsScene();     // 8
void StarScene();          // 9

// A smiling face in the given ColorIndex on a light grey background.
void drawFace(int color);

}  // namespace keytoy
