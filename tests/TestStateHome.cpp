// Built into every test program: the rollback journals of the imports a test runs, and
// of the zqcard processes it starts (they inherit the environment), go below the build
// folder, never to the state folder of the user who runs the tests.

#include <cstdlib>

#ifndef ZQ_TEST_STATE_HOME
#error "ZQ_TEST_STATE_HOME must name the tests' state folder"
#endif

namespace {

const bool kStateHomeSet = ::setenv("XDG_STATE_HOME", ZQ_TEST_STATE_HOME, 1) == 0;

}  // namespace
