#pragma once
// The rows of a pixel operation, on a team of threads or on the calling
// thread alone. A caller whose kernels get one processor (each render
// thread of a two-processor machine, as the video engine sets them) runs a
// plain loop, and so does a caller already inside a team (the writer's
// encoding team), where a region of its own would get one thread: a
// parallel region of one thread still makes and frees its team's
// semaphores, system objects whose every call is a round trip to the
// system's server, and on a loaded machine each round trip gives the
// processor away to whatever else waits for it. Each row must depend on no
// other, so both ways write the same bytes.
#include <omp.h>

// Fewer rows than this run on the calling thread alone.
constexpr int kQzDibParallelRows = 64;

// The threads a parallel region opened here would have: 1 where the
// thread's kernels get one processor or where a region here would be nested
// in a team that nests none.
inline int QzDib_TeamThreads() {
  if (omp_get_active_level() >= omp_get_max_active_levels()) return 1;
  const int threads = omp_get_max_threads();
  return threads > 1 ? threads : 1;
}

// The threads `rows` rows go to: 1 below kQzDibParallelRows.
template <class Count>
int QzDib_RowThreads(Count rows) {
  return rows < Count(kQzDibParallelRows) ? 1 : QzDib_TeamThreads();
}

// row(y) for y in [0, rows).
template <class Count, class RowFn>
void QzDib_ForEachRow(Count rows, RowFn&& row) {
  if (QzDib_RowThreads(rows) <= 1) {
    for (Count y = 0; y < rows; ++y) row(y);
    return;
  }
#pragma omp parallel for schedule(static)
  for (Count y = 0; y < rows; ++y) row(y);
}

// row(scratch, y) for y in [0, rows), each thread with a scratch of its own
// made by makeScratch(worker) (worker: 0 up to QzDib_RowThreads(rows) - 1,
// for scratch laid out ahead by the caller).
template <class Count, class MakeScratch, class RowFn>
void QzDib_ForEachRowWith(Count rows, MakeScratch&& makeScratch, RowFn&& row) {
  if (QzDib_RowThreads(rows) <= 1) {
    auto scratch = makeScratch(0);
    for (Count y = 0; y < rows; ++y) row(scratch, y);
    return;
  }
#pragma omp parallel
  {
    auto scratch = makeScratch(omp_get_thread_num());
#pragma omp for schedule(static)
    for (Count y = 0; y < rows; ++y) row(scratch, y);
  }
}
