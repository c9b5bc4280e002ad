// The kernels built for one instruction set; CMake gives this file its flags.
#define CORVANE_SIMD_BYTES 32
#include "pipeline/kernels_impl.h"

namespace corvane::kernels {

extern const Kernels kAvx2Kernels{
    &occlusionSpanImpl, &normalSpanImpl, &luminanceSpanImpl, &luminance16SpanImpl, &accumulateRowImpl, &divideRowImpl,
    &shapeSpanImpl,     &cavitySpanImpl, &roughnessSpanImpl, &graySpanImpl,      "avx2",
};

}  // namespace corvane::kernels
