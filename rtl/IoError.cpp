#include "rtl/IoError.h"
namespace rtl { int32_t PendingIoError = 0; }
