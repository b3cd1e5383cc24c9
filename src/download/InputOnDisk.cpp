/*
 * Defines InputOnDisk's special members here, where EarlyConversion is a complete type, so the
 * unique_ptr member can be moved and destroyed.
 */
#include "download/InputOnDisk.h"

#include "download/EarlyConversion.h"

#include <utility>

InputOnDisk::InputOnDisk() = default;
// audioPath stays empty, page unset and early null until the fetch fills them.
InputOnDisk::InputOnDisk(QString path, VideoName name, InputOrigin origin)
    : path(std::move(path)), name(std::move(name)), origin(origin)
{
}
InputOnDisk::InputOnDisk(InputOnDisk&&) noexcept = default;
InputOnDisk& InputOnDisk::operator=(InputOnDisk&&) noexcept = default;
InputOnDisk::~InputOnDisk() = default;
