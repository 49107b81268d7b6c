"""Stand-in for the host's XML package: the certificate document
(``archivoXML``) and the calculation functions it needs (``funcionesXML``)."""
