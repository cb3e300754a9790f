# Reads a Wine server's request trace (wineserver -d1) and prints, for one
# program's process over part of the trace, what woke its main thread and
# what each cause asked of the server, per second. bench/windows-idle-causes
# runs it; the variables it is given:
#   unixpid  the program's Linux process id (its first thread's init_first_thread)
#   from     the byte offset in the trace where the measured part starts
#   seconds  how long that part lasted
#
# A wake is a wait of the main thread that something ended (the server's
# "*wakeup*"); it is put down to the first message the thread then takes,
# or, where it takes none, to the message it was handling.
# Each request the main thread makes is put down to the message it is
# handling (until the next one); other threads' requests and those of Wine's
# own processes are shown on lines of their own.

function hex(s,    i, c, n) {
  n = 0
  s = tolower(s)
  for (i = 1; i <= length(s); i++) {
    c = index("0123456789abcdef", substr(s, i, 1))
    if (c == 0) break
    n = n * 16 + c - 1
  }
  return n
}

# The value of "key=" in line (up to the next comma, space or brace).
function field(line, key,    i, rest) {
  i = index(line, key "=")
  if (i == 0) return ""
  rest = substr(line, i + length(key) + 1)
  sub(/[, }].*/, "", rest)
  return rest
}

function timerName(win, id,    rate, ms, what) {
  if (class[win] == "TavrelSecondTimerTimeChange") return "the clock: its window timer at the turn of the second"
  if (id == "fffffffe") return "Qt: timer that sends posted events once the queue is empty (10 ms)"
  rate = timerRate[win " " id]
  if (rate == "") return "a timer of " class[win] " (id " id ")"
  ms = hex(rate)
  what = ""
  if (ms == 500) what = ": the focused field's caret blink"
  else if (ms == 2000) what = ": the connection state's 2-s look"
  else if (ms == 10000) what = ": Qt's font cache"
  else if (ms == 30000) what = ": Qt's pixmap cache"
  return sprintf("a Qt timer every %d ms%s", ms, what)
}

function messageName(win, msg, wparam, poster) {
  if (msg == "00000113") return timerName(win, wparam)
  if (msg == "00000118" && wparam == "0000fffa") return "Wine: mouse tracking while the pointer is over the window (400 ms)"
  if (msg == "00000118" && wparam == "0000ffff") return "Wine: the system caret's blink"
  if (msg == "00000401") {
    if (poster == main) return "Qt: posted events from the window's thread (repaints, queued calls)"
    return "Qt: posted events from another thread (a precise Qt timer's multimedia timer)"
  }
  if (msg == "00000400") return "Qt: a socket notifier (WSAAsyncSelect)"
  if (msg == "00000402") return "Qt: socket notifiers re-armed"
  return sprintf("window message %s to %s", msg, class[win] == "" ? win : class[win])
}

{
  offset += length($0) + 1
  tid = substr($0, 1, 4)
  text = substr($0, 7)
  counting = offset > from
}

# Who is who: processes, threads, windows.
text ~ /^init_first_thread\( / && field(text, "unix_pid") == unixpid { firstOf = tid }
text ~ /^init_first_thread\(\) = 0/ {
  process[tid] = field(text, "pid")
  if (tid == firstOf) { main = tid; program = process[tid] }
  next
}
text ~ /^new_thread\(\) = 0/ {
  process[field(text, "tid")] = process[tid]
  if (counting && process[tid] == program) started++
  next
}
text ~ /^create_window\( / {
  pendingClass[tid] = field(text, "class")
  gsub(/^L"|"$/, "", pendingClass[tid])
}
text ~ /^create_window\(\) = 0/ { class[field(text, "handle")] = pendingClass[tid]; next }
text ~ /^set_win_timer\( / { timerRate[field(text, "win") " " field(text, "id")] = field(text, "rate") }
text ~ /^send_message\( / && field(text, "msg") == "00000401" { poster = tid }

!counting || program == "" { next }

process[tid] != program {
  if (text ~ /^[a-z_0-9]+\( /) {
    split(text, w, "(")
    if (w[1] == "get_next_device_request") other["Wine's device process: requests for the network driver"]++
    else other["Wine's other processes (services, desktop)"]++
  }
  next
}

tid != main {
  if (text ~ /^[a-z_0-9]+\( /) other["the program's other threads"]++
  next
}

# A wait ended: for a message when the thread asks for one next, else a
# wait within the handling (an asynchronous call's answer, for one).
text ~ /^\*wakeup\*/ { awaiting = 1; next }
awaiting && text ~ /^[a-z_0-9]+\( / && text !~ /^get_message\( / {
  wakes[cause == "" ? "before the first message" : cause]++
  awaiting = 0
}
text ~ /^get_message\(\) = 0 \{/ {
  cause = messageName(field(text, "win"), field(text, "msg"), field(text, "wparam"), poster)
  if (awaiting) { wakes[cause]++; awaiting = 0 }
  next
}
text ~ /^get_message\(\) = PENDING/ && awaiting {
  cause = "woken with no message waiting (X events, Wine's own)"
  wakes[cause]++
  awaiting = 0
  next
}
text ~ /^[a-z_0-9]+\( / {
  requests[cause == "" ? "before the first message" : cause]++
  total++
}

END {
  if (program == "") { print "  (the program's process was not found in the trace)"; exit 1 }
  printf "  %-78s %9s %12s\n", "main thread, by cause", "wakes/s", "requests/s"
  n = 0
  for (c in requests) if (!(c in wakes)) wakes[c] = 0
  for (c in wakes) { n++; key[n] = c }
  # Dearest first.
  for (i = 2; i <= n; i++) {
    c = key[i]
    for (j = i - 1; j > 0 && requests[key[j]] + 0 < requests[c] + 0; j--) key[j + 1] = key[j]
    key[j + 1] = c
  }
  for (i = 1; i <= n; i++) {
    c = key[i]
    printf "  %-78s %9.2f %12.2f\n", c, wakes[c] / seconds, requests[c] / seconds
    allWakes += wakes[c]
  }
  printf "  %-78s %9.2f %12.2f\n", "all", allWakes / seconds, total / seconds
  for (c in other) printf "  %-78s %9s %12.2f\n", c, "", other[c] / seconds
  printf "  %-78s %9.2f\n", "threads started by the program", started / seconds
}
