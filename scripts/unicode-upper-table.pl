#!/usr/bin/perl
# Writes src/platform/UnicodeUpperTable.inc: the Unicode simple uppercase mapping of every
# code point of the Basic Multilingual Plane, as runs {first, last, stride, delta}, from the
# Unicode data that Perl carries. Run from the top of the checkout:
#   perl scripts/unicode-upper-table.pl > src/platform/UnicodeUpperTable.inc
use strict;
use warnings;
use Unicode::UCD qw(charinfo);

my %delta;
for my $c (0 .. 0xFFFF) {
  next if $c >= 0xD800 && $c <= 0xDFFF;
  my $info = charinfo($c) or next;
  next unless $info->{upper} ne '';
  $delta{$c} = hex($info->{upper}) - $c;
}

# A run goes on while the next mapped code point is one or two further with the same delta;
# a stride of 2 only where the code point skipped has no mapping, so that runs never overlap.
my @runs;
my @points = sort { $a <=> $b } keys %delta;
my $i = 0;
while ($i < @points) {
  my ($first, $d) = ($points[$i], $delta{$points[$i]});
  my ($last, $stride) = ($first, 1);
  if ($i + 1 < @points && $delta{$points[$i + 1]} == $d) {
    my $gap = $points[$i + 1] - $first;
    $stride = $gap if $gap == 1 || ($gap == 2 && !exists $delta{$first + 1});
  }
  while ($i + 1 < @points && $points[$i + 1] == $last + $stride && $delta{$points[$i + 1]} == $d &&
         ($stride == 1 || !exists $delta{$last + 1})) {
    $last = $points[++$i];
  }
  push @runs, [$first, $last, $stride, $d];
  ++$i;
}

printf "// Made by scripts/unicode-upper-table.pl from the Unicode %s data: do not edit.\n", Unicode::UCD::UnicodeVersion();
printf "// %d runs {first, last, stride, delta} of the simple uppercase mapping.\n", scalar @runs;
for my $r (@runs) {
  printf "{0x%04X, 0x%04X, %d, %d},\n", @$r;
}
