# What reached the file system is the first 4096 bytes of the image, and it says so.
kept=$(stat -c %s small/out.pgm)
[ "$kept" -eq 4096 ] || { echo "kept $kept bytes"; exit 1; }
head -c 18 small/out.pgm | cmp - <(printf 'P2\n#   Image from ')
