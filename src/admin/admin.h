// Registration of the mask and form administration: every public routine and mask class in
// the function registry, so that the push-button programs of the masks reach them by name.
#pragma once

namespace zev::admin {

void registerFunctions();

}  // namespace zev::admin
