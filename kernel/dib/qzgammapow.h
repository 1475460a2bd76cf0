// The power a gamma conversion raises each colour channel to, for values of
// 0 and up: x to the e through a log and an exponential of our own (series
// to within about 1e-12 relative), many times faster than the runtime's
// pow, which works in x87 long double here. A row's values go through
// QzGammaPowMany, the same sums two lanes at a time.
#pragma once

double QzGammaPow(double x, double e);

// Each of `count` values replaced by QzGammaPow of it, bit for bit, several
// at a time.
void QzGammaPowMany(double* values, int count, double e);
