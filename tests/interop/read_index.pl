#!/usr/bin/perl
# Prints every entry of one tag of an index file as XBase::Index reads it,
# in key order, one "RECNO KEYHEX" line each. Usage: read_index.pl FILE [TAG].
# Keys are read as character keys (type C), the raw bytes XBase::Index
# keeps; it drops the trailing filler of compact FoxPro keys.
use strict;
use warnings;
use XBase::Index;

my ($file, $tag) = @ARGV;
my $index = XBase::Index->new($file, (defined $tag ? (tag => $tag) : ()), type => 'C')
  or die XBase::Index->errstr;
$index->prepare_select;
while (my ($key, $record) = $index->fetch) {
  print "$record ", unpack('H*', $key), "\n";
}
