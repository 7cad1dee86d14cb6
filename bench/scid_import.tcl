# Creates a Scid database and imports one PGN file into it (run by tkscid).
set base [sc_base create [lindex $argv 0]]
set result [sc_base import $base [lindex $argv 1]]
puts "imported [lindex $result 0] games"
sc_base close $base
exit 0
