# Sample (r, c), both from 1, is (37 r + 101 c) mod 65536; one image row per record.
awk 'BEGIN {
  print "P2"; print "# pixsiz 30"; print "2200 2200"; print "65535"
  for (r = 1; r <= 2200; r++) {
    line = ""
    for (c = 1; c <= 2200; c++) line = line (c > 1 ? " " : "") ((37 * r + 101 * c) % 65536)
    print line
  }
}' > in.pgm
