#pragma once

#include <QtGlobal>

#include <chrono>

// Bounds of one fetch. The service answers with a short page; nothing real
// comes near these, and a server that does gets no unbounded memory or
// wait out of us.

// A wait (name lookup, connect, each send and each receive) that sees no
// progress for this long ends the fetch as a failure.
inline constexpr std::chrono::milliseconds NoProgressTimeout{30000};
// A fetch, redirects included, that has not ended after this long ends as
// a failure, however steadily a server trickles bytes.
inline constexpr std::chrono::milliseconds FetchDeadline{60000};

// Redirects followed within one Get; the next one is a failure.
inline constexpr int MaxRedirects = 20;

// A response header line, its line end included.
inline constexpr qsizetype MaxHeaderLine = 8 * 1024;
// The whole header block, status line and closing empty line included.
inline constexpr qsizetype MaxHeaderBlock = 64 * 1024;
// The response body.
inline constexpr qsizetype MaxBody = 1024 * 1024;

// Cookie and redirect target values are cut to this many bytes.
inline constexpr qsizetype MaxHeaderValue = 256;
// The request path is cut to this many bytes.
inline constexpr qsizetype MaxPath = 256;

// Bytes taken from the connection in one read; a size, not a bound.
inline constexpr qsizetype ReceiveChunk = 4096;
