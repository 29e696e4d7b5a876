#pragma once
// The process entry of lmv: one instance per user session, every window created in order,
// start-up, the message loop, and the lock released at the end.
namespace lmv {

int runLmv(int argc, char** argv);

}  // namespace lmv
