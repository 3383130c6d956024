// Wine's source annotations, with those the C runtime's and the standard
// library's headers use that Wine's copy lacks. Annotations mean nothing to
// a compile: each is defined away.
#pragma once
#include_next <sal.h>

#define _Analysis_assume_(...)
#define _Deref_pre_opt_z_
#define _Deref_prepost_opt_valid_
#define _Deref_prepost_z_
#define _Field_z_
#define _Inout_bytecount_(...)
#define _Out_writes_all_opt_(...)
#define _Param_(...)
#define _Pre_satisfies_(...)
