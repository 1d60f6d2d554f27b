// Entry point: obtains the grid block before anything else, then runs the tool's sequence.
#include "tool/mirror_tool.h"

int main() { vantor::runMirrorTool(vantor::obtainPixelGrid()); }
