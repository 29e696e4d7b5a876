// lmv: the stage-lighting preview program.
#include "shell/lmvapp.h"

int main(int argc, char** argv) {
  return lmv::runLmv(argc, argv);
}
