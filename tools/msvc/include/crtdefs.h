#pragma once
#include <corecrt.h>
#define _CRTIMP2
#define _MRTIMP2
