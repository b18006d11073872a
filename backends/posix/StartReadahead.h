// What a start of the disc's launcher reads is one run from its file's start
// (cmake/disc-layout.ld): it is asked for at once as the program starts, and the double-size
// pictures after it once the screen's scale asks for them; meanwhile nothing is read ahead
// around the pages the code touches, which would take the disc's head past the run. Once the
// first frame is out, the file is read as usual. In a program not laid out so, these do nothing.
#pragma once

namespace vcl {

void ReadScaledPicturesAhead();
void EndStartReading();

}  // namespace vcl
