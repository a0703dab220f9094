#include "shell/VemoApp.h"

int main(int argc, char** argv) { return vemo::runVemo(argc, argv); }
