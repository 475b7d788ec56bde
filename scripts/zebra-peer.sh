#!/usr/bin/env bash
# A Zebra Z39.50/SRU server on loopback for the copy-cataloguing tests: it
# indexes the records it is given and listens on a free port until stopped
# by its pid.
#
#   zebra-peer.sh start STATE DIR RECORDS...   index RECORDS in DIR, start the
#                                              server, write PORT= and PID= to STATE
#   zebra-peer.sh stop STATE                   stop the server named in STATE
#
# RECORDS are MARCXML files (*.xml, UTF-8) or ISO 2709 files in MARC-8 (the
# Library of Congress samples of idzebra-2.0-examples; *.gz is unpacked).
# The index stylesheet is our own: the examples' index keeps the whole 020 $a
# ("0879832355 (pbk.) :") and imports a helper by URL, which fails offline.
set -euo pipefail

usage() { echo "usage: $0 start STATE DIR RECORDS... | stop STATE" >&2; exit 2; }
[ $# -ge 2 ] || usage
command=$1
state=$2

probe() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

case "$command" in
start)
  [ $# -ge 4 ] || usage
  dir=$(mkdir -p "$3" && cd "$3" && pwd)
  shift 3
  mkdir -p "$dir/register" "$dir/records"
  n=0
  for f in "$@"; do
    n=$((n + 1))
    case "$f" in
      *.xml) cp "$f" "$dir/records/r$n.xml" ;;
      *.gz) zcat "$f" > "$dir/records/r$n.mrc" ;;
      *) cp "$f" "$dir/records/r$n.mrc" ;;
    esac
    if [ -f "$dir/records/r$n.mrc" ]; then
      yaz-marcdump -i marc -o marcxml -f marc-8 -t utf-8 -l 9=97 "$dir/records/r$n.mrc" > "$dir/records/r$n.xml"
      rm "$dir/records/r$n.mrc"
    fi
  done

  cat > "$dir/index.xsl" <<'XSL'
<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:m="http://www.loc.gov/MARC21/slim" xmlns:z="http://indexdata.com/zebra-2.0">
  <xsl:output indent="yes" method="xml" version="1.0" encoding="UTF-8"/>
  <xsl:template match="text()"/>
  <xsl:template match="/m:record">
    <z:record type="update">
      <xsl:apply-templates/>
    </z:record>
  </xsl:template>
  <!-- ISBN: the first word of 020 $a without hyphens -->
  <xsl:template match="m:datafield[@tag='020']/m:subfield[@code='a']">
    <z:index name="ISBN:w">
      <xsl:value-of select="translate(substring-before(concat(normalize-space(.), ' '), ' '), '-', '')"/>
    </z:index>
  </xsl:template>
  <xsl:template match="m:datafield[@tag='245' or @tag='246' or @tag='440' or @tag='490']">
    <z:index name="Title:w Any:w"><xsl:value-of select="normalize-space(.)"/></z:index>
  </xsl:template>
  <xsl:template match="m:datafield[@tag='100' or @tag='700' or @tag='110' or @tag='710']/m:subfield[@code='a']">
    <z:index name="Author:w Any:w"><xsl:value-of select="normalize-space(.)"/></z:index>
  </xsl:template>
  <xsl:template match="m:controlfield[@tag='001']">
    <z:index name="Local-number:w"><xsl:value-of select="normalize-space(.)"/></z:index>
  </xsl:template>
</xsl:stylesheet>
XSL

  cat > "$dir/identity.xsl" <<'XSL'
<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="xml" encoding="UTF-8"/>
  <xsl:template match="node()|@*"><xsl:copy><xsl:apply-templates select="@*|node()"/></xsl:copy></xsl:template>
</xsl:stylesheet>
XSL

  cat > "$dir/dom-config.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<dom xmlns="http://indexdata.com/zebra-2.0">
  <input syntax="xml"><xmlreader level="1"/></input>
  <extract name="index"><xslt stylesheet="$dir/index.xsl"/></extract>
  <retrieve name="marc"><xslt stylesheet="$dir/identity.xsl"/></retrieve>
</dom>
XML

  cat > "$dir/zebra.cfg" <<CFG
profilePath: $dir:/usr/share/idzebra-2.0/tab
recordtype: dom.dom-config.xml
attset: bib1.att
attset: explain.att
encoding: utf-8
register: $dir/register:100M
lockDir: $dir
CFG

  (cd "$dir" && zebraidx -c zebra.cfg -l "$dir/zebraidx.log" init &&
   zebraidx -c zebra.cfg -l "$dir/zebraidx.log" update records >/dev/null 2>&1) ||
    { echo "zebra-peer: indexing failed, see $dir/zebraidx.log" >&2; exit 1; }

  for _ in $(seq 1 20); do
    port=$(( (RANDOM % 30000) + 20000 ))
    probe "$port" && continue
    cat > "$dir/yazgfs.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<yazgfs>
  <listen id="loopback">tcp:127.0.0.1:$port</listen>
  <server id="zebra" listenref="loopback">
    <directory>$dir</directory>
    <config>zebra.cfg</config>
    <cql2rpn>/usr/share/yaz/etc/pqf.properties</cql2rpn>
    <retrievalinfo>
      <retrieval syntax="usmarc">
        <backend syntax="xml" name="marc">
          <marc inputformat="xml" outputformat="marc" outputcharset="utf-8"/>
        </backend>
      </retrieval>
      <retrieval syntax="xml" name="marcxml" identifier="info:srw/schema/1/marcxml-v1.1">
        <backend syntax="xml" name="marc"/>
      </retrieval>
      <retrieval syntax="xml" name="marc"/>
    </retrievalinfo>
  </server>
</yazgfs>
XML
    (cd "$dir" && exec zebrasrv -f "$dir/yazgfs.xml" -l "$dir/zebrasrv.log" </dev/null >/dev/null 2>&1) &
    pid=$!
    for _ in $(seq 1 100); do
      if probe "$port"; then
        printf 'PORT=%s\nPID=%s\nDIR=%s\n' "$port" "$pid" "$dir" > "$state"
        exit 0
      fi
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill "$pid" 2>/dev/null || true
  done
  echo "zebra-peer: the server did not start, see $dir/zebrasrv.log" >&2
  exit 1
  ;;
stop)
  [ -f "$state" ] || exit 0
  # shellcheck disable=SC1090
  . "$state"
  kill "$PID" 2>/dev/null || exit 0
  for _ in $(seq 1 50); do
    kill -0 "$PID" 2>/dev/null || exit 0
    sleep 0.1
  done
  kill -9 "$PID" 2>/dev/null || true
  ;;
*) usage ;;
esac
