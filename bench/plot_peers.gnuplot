# Time against number of samples for vantor16bit and its peers, from the medians that one run
# of bench/compare_peers.sh printed (RUNS=15, 16-bit integer samples); renders doc/performance.png.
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
# samples  vantor16bit  pamflip  convert  cat
256       0.0063  0.0077  0.0248  0.0075
302500    0.0096  0.0414  0.0928  0.0087
1210000   0.0187  0.1351  0.3018  0.0118
4840000   0.0514  0.5161  1.0768  0.0223
EOD
plot $times using 1:2 with linespoints lw 2 pt 7 title "vantor16bit", \
     $times using 1:3 with linespoints lw 2 pt 5 title "pamflip -lr -plain", \
     $times using 1:4 with linespoints lw 2 pt 9 title "convert -flop -compress none", \
     $times using 1:5 with linespoints lw 1 dt 2 pt 1 title "cat (the floor)"
