#!/usr/bin/perl
# Prints every entry of one tag of an index file as XBase::Index reads it,
# in key order, one "RECNO KEYHEX" line each. Usage: read_index.pl FILE [TAG].
# Keys are read as character keys (type C), the raw bytes XBase::Index
# keeps; it drops the trailing filler of compact FoxPro keys.
use strict;
use warnings;
use XBase::Index;

# A compact .idx is one tag laid out as a .cdx tag is, with no directory:
# XBase::Index reads it as its .cdx reader reads a tag once found (its
# .idx reader knows the older whole-key layout only).
package CompactIdx;
our @ISA = ('XBase::cdx');
sub read_header {
  my ($self, %opts) = @_;
  $self->{'tag'} = '';
  return $self->SUPER::read_header(%opts);
}
package CompactIdx::Page;
our @ISA = ('XBase::cdx::Page');
package main;

sub compact_idx {
  my ($file) = @_;
  return 0 unless $file =~ /\.idx$/i;
  open(my $in, '<:raw', $file) or return 0;
  my $header = '';
  read($in, $header, 16);
  close $in;
  return length($header) == 16 && (ord(substr($header, 14, 1)) & 0x60) == 0x20;
}

my ($file, $tag) = @ARGV;
my $index;
if (!defined $tag && compact_idx($file)) {
  $index = CompactIdx->new($file) or die XBase::Index->errstr;
  $index->{'key_type'} = 0;
} else {
  $index = XBase::Index->new($file, (defined $tag ? (tag => $tag) : ()), type => 'C')
    or die XBase::Index->errstr;
}
$index->prepare_select;
while (my ($key, $record) = $index->fetch) {
  print "$record ", unpack('H*', $key), "\n";
}
