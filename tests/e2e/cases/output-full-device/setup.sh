[ -c /dev/full ] || { echo "no /dev/full on this machine"; exit 77; }
ln -s /dev/full out.pgm
