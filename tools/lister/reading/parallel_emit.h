// A placed log's sessions made in shares on several threads, and taken by
// the run's sink in the log's order, as one thread gives them.
#ifndef KYV_TOOLS_LISTER_READING_PARALLEL_EMIT_H
#define KYV_TOOLS_LISTER_READING_PARALLEL_EMIT_H

#include <cstddef>
#include <functional>

#include "lister/common/sink.h"
#include "lister/reading/overlap.h"
#include "lister/reading/years.h"

namespace kyv_lister {

// A thread that places years or makes sessions is given at least this many
// sessions: with fewer, starting it costs more than it saves.
inline constexpr std::size_t kLeastSharedSessions = std::size_t{1} << 13;

// The threads, of up to threads, that a log of held sessions is placed and
// made on: 1 for a small log.
unsigned SharedThreads(std::size_t held, unsigned threads);

// Gives the sessions placer holds (after Arrange) to sink in order, those
// overlap saw in an earlier file left out (the others kept for the files
// after), as placer->Emit with overlap->SeenBefore before sink->Take gives
// them; on up to threads threads. Each share of the sessions is made on a
// thread and taken by a fork of sink, or, when sink cannot fork, kept and
// taken by sink on this thread; the forks are joined into sink on this
// thread in the order of their shares. go_on is asked on this thread after
// each join (each session taken here): once it is false no more is taken,
// and EmitInShares returns false. Then placer forgets its sessions.
bool EmitInShares(YearPlacer *placer, OverlapFilter *overlap, SessionSink *sink,
                  unsigned threads, const std::function<bool()> &go_on);

}  // namespace kyv_lister

#endif
