// The web host as the start sees it (start/start.cpp): the browser build's only host.
#pragma once

#include <memory>

#include "platform/standin/core/host.h"

namespace stand_in {

std::unique_ptr<Host> make_web_host();

}  // namespace stand_in
