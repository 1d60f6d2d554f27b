# Helpers for cases whose images are too large to keep: sourced by their setup.sh and check.sh
# as ". "$E2E_LIB/generated_image.sh"".

# write_image COLS ROWS PIXSIZ A B: a "P2" image with one pixsiz comment, maxval 65535 and
# sample (r, c), both from 1, equal to (A r + B c) mod 65536; one image row per record.
write_image() {
  awk -v cols="$1" -v rows="$2" -v pixsiz="$3" -v a="$4" -v b="$5" 'BEGIN {
    print "P2"; print "# pixsiz " pixsiz; print cols " " rows; print "65535"
    for (r = 1; r <= rows; r++) {
      line = ""
      for (c = 1; c <= cols; c++) line = line (c > 1 ? " " : "") ((a * r + b * c) % 65536)
      print line
    }
  }'
}

# mirrored_rows FILE: the rows of an image made by write_image, each with its samples in
# reverse order, as the tool writes them (a blank before every sample).
mirrored_rows() {
  awk 'NR > 4 { line = ""; for (c = NF; c >= 1; c--) line = line " " $c; print line }' "$1"
}
