// The host imaging library: everything a codec plug-in sees.
#pragma once

#include "atil/file_specifier.h"
#include "atil/file_specifier_provider.h"
#include "atil/image_format_codec.h"
#include "atil/image_services.h"
#include "atil/read_image_file.h"
#include "atil/row_buffer.h"
#include "atil/row_iterator.h"
#include "atil/string_buffer.h"
