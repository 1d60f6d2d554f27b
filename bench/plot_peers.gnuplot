# Time against number of samples for vantor16bit and its peers, from the medians that one run
# of bench/compare_peers.sh printed (RUNS=9, 16-bit integer samples); renders doc/performance.png.
#   gnuplot bench/plot_peers.gnuplot     (from the repository root)
set terminal pngcairo size 720,440 font "sans,10"
set output "doc/performance.png"
set title "Mirroring a plain graymap: median wall time (16-bit samples, shared 2-core machine)"
set xlabel "samples per image"
set ylabel "seconds"
set logscale xy
set format x "10^{%L}"
set grid
set key top left
$times << EOD
# samples  vantor16bit  pamflip  convert
256       0.0025  0.0034  0.0077
302500    0.0083  0.0249  0.0423
1210000   0.0235  0.0893  0.1480
4840000   0.0909  0.3529  0.5555
EOD
plot $times using 1:2 with linespoints lw 2 pt 7 title "vantor16bit", \
     $times using 1:3 with linespoints lw 2 pt 5 title "pamflip -lr -plain", \
     $times using 1:4 with linespoints lw 2 pt 9 title "convert -flop -compress none"
