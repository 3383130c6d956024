// The startup types of the compiler's runtime.
#pragma once
#include <vcruntime.h>

extern "C" {
// The enumerators in these three types count up from 0, and compiled code carries only the
// numbers, so their order has to stay.
typedef enum _crt_argv_mode { _crt_argv_no_arguments, _crt_argv_unexpanded_arguments, _crt_argv_expanded_arguments } _crt_argv_mode;
typedef enum _crt_exit_return_mode { _crt_exit_terminate_process, _crt_exit_return_to_caller } _crt_exit_return_mode;
typedef enum _crt_exit_cleanup_mode { _crt_exit_full_cleanup, _crt_exit_quick_cleanup, _crt_exit_no_cleanup } _crt_exit_cleanup_mode;
}
