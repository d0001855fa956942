# chipsim as an installed CMake package: the imported target chipsim::chipsim
# carries libchipsim.so and the include folder of chipsim.h.
include("${CMAKE_CURRENT_LIST_DIR}/chipsimTargets.cmake")
