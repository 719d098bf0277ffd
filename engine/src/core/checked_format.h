// Texts from the client's resources and the report-language files that the
// engine uses as printf formats.
#pragma once

// `format` when its conversions are the same as those of `english` (in
// order, "%%" aside), else `english`: a language text with other
// conversions would read arguments that were never passed.
const char* CheckedFormat(const char* format, const char* english);
