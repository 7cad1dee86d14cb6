# Creates a Scid database from one PGN file (run by tkscid); prints the games and milliseconds.
set base [sc_base create [lindex $argv 0]]
set start [clock milliseconds]
set result [sc_base import $base [lindex $argv 1]]
puts "[lindex $result 0] [expr {[clock milliseconds] - $start}]"
sc_base close $base
exit 0
