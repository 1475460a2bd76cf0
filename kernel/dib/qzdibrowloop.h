#pragma once
// The rows of a pixel operation, on a team of threads or on the calling
// thread alone. A caller whose kernels get one processor (each render
// thread of a two-processor machine, as the video engine sets them) runs a
// plain loop: a parallel region of one thread still makes and frees its
// team's semaphores, system objects whose every call is a round trip to the
// system's server, and on a loaded machine each round trip gives the
// processor away to whatever else waits for it. Each row must depend on no
// other, so both ways write the same bytes.
#include <omp.h>

// Fewer rows than this run on the calling thread alone.
constexpr int kQzDibParallelRows = 64;

template <class RowFn>
void QzDib_ForEachRow(int rows, RowFn&& row) {
  if (rows < kQzDibParallelRows || omp_get_max_threads() <= 1) {
    for (int y = 0; y < rows; ++y) row(y);
    return;
  }
#pragma omp parallel for schedule(static)
  for (int y = 0; y < rows; ++y) row(y);
}
