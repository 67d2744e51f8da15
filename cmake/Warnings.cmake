# Warnings for all of our own code, and the floating-point rules the translated code depends on:
# no contraction of a*b+c into a fused multiply-add, and never fast-math.
add_compile_options(
  -Wall -Wextra -Wno-unused-parameter
  $<$<COMPILE_LANGUAGE:CXX>:-Wno-missing-field-initializers>
  -ffp-contract=off
  -fno-fast-math
)
