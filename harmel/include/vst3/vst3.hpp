#pragma once
// Every declaration of the VST 3 binary interface this module uses.

#include "harmel/include/vst3/bstream.hpp"
#include "harmel/include/vst3/component.hpp"
#include "harmel/include/vst3/controller.hpp"
#include "harmel/include/vst3/events.hpp"
#include "harmel/include/vst3/factory.hpp"
#include "harmel/include/vst3/funknown.hpp"
#include "harmel/include/vst3/types.hpp"
#include "harmel/include/vst3/view.hpp"
