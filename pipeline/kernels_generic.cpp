// The kernels built for one instruction set; CMake gives this file its flags.
#define CORVANE_SIMD_BYTES 16
#include "pipeline/kernels_impl.h"

namespace corvane::kernels {

extern const Kernels kGenericKernels{
    &occlusionSpanImpl, &normalSpanImpl, &luminanceSpanImpl, &luminance16SpanImpl, &accumulateRowImpl, &divideRowImpl,
    &shapeSpanImpl,     &cavitySpanImpl, &roughnessSpanImpl, &graySpanImpl,      "generic",
};

}  // namespace corvane::kernels
