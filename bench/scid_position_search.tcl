# Searches a Scid database for positions (run by tkscid): the first search after opening the
# base, then the median of 21 more searches alternating between the positions.
# Arguments: the base, then the FENs, then optionally ONCE (no repeated searches). Prints
# "<n> <count> <first us> <median us>" per position.
set base [sc_base open [lindex $argv 0]]
set fens [lrange $argv 1 end]
set rounds 21
if {[lindex $fens end] eq "ONCE"} {
  set fens [lrange $fens 0 end-1]
  set rounds 0
}
set n 0
foreach fen $fens {
  sc_game startBoard $fen
  set first($n) [lindex [time {sc_filter search $base tree board} 1] 0]
  set count($n) [sc_filter count $base tree]
  set runs($n) {}
  incr n
}
for {set r 0} {$r < $rounds} {incr r} {
  for {set i 0} {$i < $n} {incr i} {
    sc_game startBoard [lindex $fens $i]
    lappend runs($i) [lindex [time {sc_filter search $base tree board} 1] 0]
  }
}
for {set i 0} {$i < $n} {incr i} {
  set sorted [lsort -real $runs($i)]
  set median [expr {$rounds > 0 ? [lindex $sorted [expr {$rounds / 2}]] : $first($i)}]
  puts "$i $count($i) $first($i) $median"
}
sc_base close $base
exit 0
