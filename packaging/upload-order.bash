# The order in which a repository's files are moved into REPO
# (packaging/repository) and uploaded to DEST (packaging/publish), so that
# a client that reads either meanwhile meets the old repository or the new
# one, whole: first what no index names yet (the packages, their
# changelogs, the indices kept by hash and dnf's metadata files, whose
# names hold their hashes), then the client files and apt's plain indices,
# then apt's signed Release files, and repomd.xml and its signature last.
# Sourced.
#
#   upload_steps        the steps' names, in their order
#   upload_order        the files named on standard input (paths in the
#                       repository, one a line) in that order, each as
#                       STEP FILE, STEP the step's number in upload_steps
#                       from 1; fails, naming it, on a file of no step
upload_steps=(packages "dnf's metadata files" "the client files" "apt's indices" "apt's Release files"
	"repomd.xml and its signature")
upload_order() {
	awk '
	function step(file) {
		if (file ~ /^rpm\/repodata\/repomd\.xml(\.asc)?$/) return 6
		if (file ~ /^dists\/[^\/]+\/(InRelease|Release|Release\.gpg)$/) return 5
		if (file ~ /^(pool\/.*|rpm\/[^\/]+\.rpm|changelogs\/.*|dists\/.*\/by-hash\/.*)$/) return 1
		if (file ~ /^rpm\/repodata\//) return 2
		if (file ~ /^([^\/]+|windows\/.*)$/) return 3
		if (file ~ /^dists\//) return 4
		return 0
	}
	{
		if (!step($0)) { print "upload-order: no step of the upload takes " $0 > "/dev/stderr"; failed = 1; exit 1 }
		print step($0) " " $0
	}' | LC_ALL=C sort -k1,1n -k2 && [ "${PIPESTATUS[0]}" = 0 ]
}
