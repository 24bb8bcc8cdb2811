# Copies the data folder FROM into TO. A file already in TO with the same
# time stamp is left as it is, so a build that changed no data rewrites none
# of the bundle (a player running on it meanwhile reads whole files).
file(COPY ${FROM}/ DESTINATION ${TO})
