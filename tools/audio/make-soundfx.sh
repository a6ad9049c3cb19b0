#!/usr/bin/env bash
# Makes Fyrnel's built-in sound effects with sox and espeak-ng, encoded as AAC
# in .m4a by ffmpeg, into <out>/soundfx.bundle/<folder>/.
# Usage: make-soundfx.sh <resource dir> <stamp file>
set -euo pipefail
out="$1/soundfx.bundle"
stamp="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

rate=44100
synth() { sox -q -n -r $rate -c 2 -b 16 "$@"; }
# encode <wav> <folder> <name>: fades the ends a little and writes <name>.m4a.
encode() {
  mkdir -p "$out/$2"
  ffmpeg -nostdin -hide_banner -loglevel error -y -i "$1" -af "afade=t=in:d=0.005,areverse,afade=t=in:d=0.02,areverse" \
    -c:a aac -b:a 128k -movflags +faststart "$out/$2/$3.m4a"
}
speak() {  # speak <wav> <espeak args...>
  local f="$1"; shift
  espeak-ng -w "$work/raw.wav" "$@"
  sox -q "$work/raw.wav" -r $rate -c 2 "$f" norm -3
}

# Human
speak "$work/h1.wav" -v en+f3 -p 70 -s 150 "Hello there!"; encode "$work/h1.wav" Human "Hello"
speak "$work/h2.wav" -v en+m3 -p 60 -s 220 "ha ha ha ha ha"; encode "$work/h2.wav" Human "Laugh"
speak "$work/h3.wav" -v en+f2 -p 80 -s 140 "Hooray!"; encode "$work/h3.wav" Human "Hooray"

# Animal
synth "$work/c.wav" synth 0.08 sine 2600-4200 fade 0 0.08 0.03
synth "$work/gap.wav" trim 0 0.07
sox -q "$work/c.wav" "$work/gap.wav" "$work/c.wav" "$work/gap.wav" "$work/c.wav" "$work/gap.wav" "$work/gap.wav" \
  "$work/c.wav" "$work/gap.wav" "$work/c.wav" "$work/a1.wav" norm -3
encode "$work/a1.wav" Animal "Bird Chirp"
synth "$work/a2.wav" synth 1.6 sine 4700 synth sine amod 30 50 tremolo 3 90 norm -6 fade 0.05 1.6 0.2
encode "$work/a2.wav" Animal "Cricket"

# Cartoon
synth "$work/k1.wav" synth 0.7 sine 150-520 synth square fmod 12 norm -4 fade 0 0.7 0.25
encode "$work/k1.wav" Cartoon "Boing"
synth "$work/k2.wav" synth 1.0 sine 500-1700 tremolo 6 25 norm -4 fade 0.05 1.0 0.15
encode "$work/k2.wav" Cartoon "Slide Whistle"

# Natual (the folder's name as the music list knows it)
synth "$work/n1.wav" synth 4 pinknoise lowpass 3000 highpass 300 tremolo 0.3 30 norm -8 fade 0.8 4 1.2
encode "$work/n1.wav" Natual "Rain"
synth "$work/n2.wav" synth 4 brownnoise bandpass 400 300h tremolo 0.25 70 norm -6 fade 1 4 1.5
encode "$work/n2.wav" Natual "Wind"

# Office
synth "$work/o1a.wav" synth 0.4 sine 440 sine 480 remix 1,2 1,2 tremolo 20 60 norm -6
synth "$work/o1g.wav" trim 0 0.2
sox -q "$work/o1a.wav" "$work/o1g.wav" "$work/o1a.wav" "$work/o1g.wav" "$work/o1.wav"
encode "$work/o1.wav" Office "Phone Ring"
synth "$work/o2c.wav" synth 0.015 whitenoise highpass 1500 fade 0 0.015 0.01
synth "$work/o2g.wav" trim 0 0.09
sox -q "$work/o2c.wav" "$work/o2g.wav" "$work/o2c.wav" "$work/o2g.wav" "$work/o2g.wav" "$work/o2c.wav" \
  "$work/o2g.wav" "$work/o2c.wav" "$work/o2g.wav" "$work/o2c.wav" "$work/o2.wav" norm -3
encode "$work/o2.wav" Office "Typing"

# Weapon
synth "$work/w1.wav" synth 0.35 square 1800-180 norm -8 fade 0 0.35 0.1
encode "$work/w1.wav" Weapon "Laser"
synth "$work/w2.wav" synth 2.2 brownnoise lowpass 500 norm -2 fade 0.005 2.2 2.0
encode "$work/w2.wav" Weapon "Explosion"

# Terror
synth "$work/t1b.wav" synth 0.12 sine 55 fade 0 0.12 0.1
synth "$work/t1g.wav" trim 0 0.14
synth "$work/t1p.wav" trim 0 0.5
sox -q "$work/t1b.wav" "$work/t1g.wav" "$work/t1b.wav" "$work/t1p.wav" "$work/t1b.wav" "$work/t1g.wav" "$work/t1b.wav" \
  "$work/t1p.wav" "$work/t1.wav" norm -2
encode "$work/t1.wav" Terror "Heartbeat"
synth "$work/t2.wav" synth 4 sine 110 sine 116.5 remix 1,2 1,2 tremolo 0.7 40 norm -6 fade 1 4 1.5
encode "$work/t2.wav" Terror "Eerie Drone"

# Computer
synth "$work/p1.wav" synth 0.18 square 880 norm -10 fade 0 0.18 0.02
encode "$work/p1.wav" Computer "Beep"
synth "$work/p2.wav" synth 1.5 sine 523.25 sine 659.25 remix 1,2 1,2 norm -6 fade 0.01 1.5 1.3
synth "$work/p2b.wav" synth 1.5 sine 783.99 sine 1046.5 remix 1,2 1,2 norm -8 fade 0.01 1.5 1.3 pad 0.15
sox -q -m "$work/p2.wav" "$work/p2b.wav" "$work/p2m.wav" norm -3
encode "$work/p2m.wav" Computer "Chime"

# Misc
synth "$work/m1.wav" synth 1.5 sine 1318.5 sine 2637 remix 1,2 1,2 norm -6 fade 0 1.5 1.45
encode "$work/m1.wav" Misc "Ding"
synth "$work/m2.wav" synth 0.06 sine 900-300 norm -3 fade 0 0.06 0.04
encode "$work/m2.wav" Misc "Pop"

touch "$stamp"
