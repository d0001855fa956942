// The dialog and toolbar tests share one start of wx for the whole program.
#include "wx_test_support.h"
